#pragma once

namespace kestrel {

/// Loads Qt's own Chinese texts (qtbase_zh_CN: the buttons and labels of the file,
/// print and message-box dialogs) from Qt's translation folder, else from
/// "translations" beside the program. Needs the application instance; false when
/// no translation was found (the dialogs then stay in English). Every window program
/// of the suite calls it at start.
bool installQtTranslation();

} // namespace kestrel
