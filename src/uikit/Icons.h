#pragma once
#include <QIcon>

namespace kestrel {

/// The icon of a command id (0: the program's own icon). Drawn at run time in one
/// consistent style: a rounded tile in the colour of the command's group with a
/// white pictogram, so every size stays sharp.
QIcon commandIcon(int id);

} // namespace kestrel
