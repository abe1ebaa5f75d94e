// The characteristic's points file: any JSON text gives the table's rows or the loader's message; rows that
// load are saved as the window saves them and load back the same.

#include "uFuzzTools.h"
#include "uGlobal.h"
#include "uOZ_DZCore.h"

#include <QByteArray>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const QString name = QStringLiteral("points.json");
    std::vector<TOZ_DZPoint> rows;
    try {
        rows = TOZ_DZTable::RowsFromJson(json, name);
    } catch (const Exception& e) {
        FuzzCheck(e.Message().contains(name), "a refusal that does not name the file", e.Message());
        return 0;
    }
    TOZ_DZTable table;
    table.SetRows(rows);
    FuzzCheck(table.Rows().size() == rows.size(), "rows lost on the way into the table");
    std::vector<TOZ_DZPoint> saved;
    try {
        saved = TOZ_DZTable::RowsFromJson(table.ToJson(), name);
    } catch (const Exception& e) {
        FuzzFail("a saved table does not load", e.Message());
    }
    FuzzCheck(saved == table.Rows(), "a saved table loads back otherwise");
    // A new row after the highest number still gets a number of its own.
    const int row = table.Insert();
    const int id = table.Rows()[static_cast<std::size_t>(row)].Id;
    FuzzCheck(std::count_if(table.Rows().begin(), table.Rows().end(),
                            [id](const TOZ_DZPoint& p) { return p.Id == id; }) == 1,
              "a new row repeats a number");
    (void)table.Outline();
    return 0;
}
