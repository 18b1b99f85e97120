#pragma once
// The pictures of the explorers' image lists: the legacy explorer's 20 and the default explorer's
// 17, indexed as SymbolTree gives them for each node.
#include <QIcon>

// The picture of `index` in the explorer's list; a null icon for -1 (the tree's default) or an index
// the list does not have.
QIcon SymbolImage(bool legacy, int index);
