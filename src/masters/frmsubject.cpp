/*
 * Expands QUILLMERE_CHILD_WINDOW for FrmSubject, a NameListWindow built with SubjectFamily().
 */
#include "masters/frmsubject.h"

#include "shell/childwindows.h"

QUILLMERE_CHILD_WINDOW(FrmSubject)
