// The announcement record from the remote configuration, read as the title reads it, then
// written back and read again.
#include "FuzzSupport.h"
#include "engine/platform/JsonRecord.h"
#include "game/dialogs/CommonDialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using Tavrek::Helper::CommonDialog::CommonDialog;
    CommonDialog::CommonDialogSettings record;
    std::string error;
    if (!CommonDialog::ReadSettings(fuzz::Text(data, size), record, &error)) return 0;
    CommonDialog::CommonDialogSettings again;
    fuzz::Require(CommonDialog::ReadSettings(engine::json::Write(record), again, &error),
                  "a written record reads back");
    fuzz::Require(again.caption == record.caption && again.button1Url == record.button1Url &&
                      again.button2Type == record.button2Type &&
                      again.isDisplay == record.isDisplay,
                  "a record reads back unchanged");
    return 0;
}
