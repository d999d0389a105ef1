/*
 * Keeps one process-wide dialog runner and falls back to QDialog::exec() whenever none, or an
 * empty function, is installed.
 */
#include "exchange/ui/DialogRunner.h"

#include <QDialog>

namespace kestrel {

namespace {
std::function<int(QDialog&)>& runner()
{
    static std::function<int(QDialog&)> r;
    return r;
}
} // namespace

int runExchangeDialog(QDialog& dialog) { return runner() ? runner()(dialog) : dialog.exec(); }
void setExchangeDialogRunner(std::function<int(QDialog&)> r) { runner() = std::move(r); }

} // namespace kestrel
