#pragma once
// The levelling field book "电子水准测量记录手簿": one worksheet per line run of the
// Wren/Sparrow list, written as an .xlsx workbook.
#include <QString>
#include <functional>

#include "db/DataKind.h"
#include "level/ExcelBook.h"

namespace kestrel {

class IMessageSink;

using StatusFn = std::function<void(const QString&)>;

/// Writes the sheets of one list into a workbook.
class CFieldBookWriter {
public:
    CFieldBookWriter(const ListData& list, CExcelBook& book);

    /// Writes the line run that starts at list row `firstRow` (0-based) on a new sheet,
    /// for the methods with four readings per station. Returns the row where the run
    /// ended (the next run start, or the row count).
    int WriteFourReadingBook(int firstRow);
    /// The same for BF and aBF, with one reading per sight.
    int WriteTwoReadingBook(int firstRow);

    /// The sheet name for a run: ROADNAME, "_往测"/"_返测" for forward/return starts,
    /// then the smallest n from 2 not yet contained in the list of used names.
    QString sheetNameFor(const QString& roadName, const QString& dataType);
    QString usedNames() const { return m_usedNames; }

    QString text(int row, const char* field) const;
    static bool isRunStart(const QString& dataType);

private:
    int writeBook(int firstRow, bool four);

    const ListData& m_list;
    CExcelBook& m_book;
    QString m_usedNames;
};

/// The field-book export of the list (the view's command 248). Refuses any list but
/// the Wren/Sparrow measurements. `status` receives the progress texts of the status
/// field. Returns true when the workbook was written ("写入成功!" shown).
bool ExportFieldBook(const ListData& list, const QString& path, IMessageSink& sink, const StatusFn& status = {});

} // namespace kestrel
