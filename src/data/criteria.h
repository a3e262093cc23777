#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// A small parser and evaluator for record-set criteria and filters:
//   field op value [and|or ...], not, parentheses;
//   op: = <> < > <= >= like, and "is [not] null";
//   value: 'text' (quote doubled inside), number, true/false, #dd/mm/yyyy#.
// Text compares without regard to case; like takes % and * for any run
// and _ for one character. Nothing is ever handed to the SQL engine.
class Criterion
{
public:
    struct Node;
    using FieldLookup = std::function<QVariant(const QString &field, bool *found)>;

    Criterion();
    ~Criterion();
    Criterion(Criterion &&) noexcept;
    Criterion &operator=(Criterion &&) noexcept;

    // An empty text parses into a criterion that matches everything.
    static Criterion parse(const QString &text, QString *error = nullptr);

    bool isValid() const { return m_valid; }
    bool matches(const FieldLookup &lookup) const;

    // Exposed for the record set's and the report engine's comparisons.
    static int compare(const QVariant &a, const QVariant &b, bool *comparable);
    static bool likeMatch(const QString &text, const QString &pattern);

private:
    std::unique_ptr<Node> m_root;
    bool m_valid = false;
};
