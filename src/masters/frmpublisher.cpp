/*
 * Expands QUILLMERE_CHILD_WINDOW for FrmPublisher, a NameListWindow built with PublisherFamily().
 */
#include "masters/frmpublisher.h"

#include "shell/childwindows.h"

QUILLMERE_CHILD_WINDOW(FrmPublisher)
