#include "models/GitWorktree.h"

#include "models/HomePath.h"

QString GitWorktree::shortPath() const
{
    // A plain text-prefix test would turn /home/alice2 into "~2" for the user alice.
    return HomePath::abbreviate(m_path);
}
