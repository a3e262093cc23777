/*
 * Expands QUILLMERE_CHILD_WINDOW for FrmAuthor, a NameListWindow built with AuthorFamily().
 */
#include "masters/frmauthor.h"

#include "shell/childwindows.h"

QUILLMERE_CHILD_WINDOW(FrmAuthor)
