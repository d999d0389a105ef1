#pragma once
#include <functional>

class QDialog;

namespace kestrel {

/// Runs a modal dialog of the file-exchange commands and returns its result. The
/// program calls exec(); a test installs a runner that fills the real dialog and
/// returns Accepted or Rejected, so no test waits on a modal window.
int runExchangeDialog(QDialog& dialog);
void setExchangeDialogRunner(std::function<int(QDialog&)> runner);

} // namespace kestrel
