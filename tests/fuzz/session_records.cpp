// libFuzzer target for session records as the command line reads them: any bytes in "<id>.json" go
// through the record parser and what `list`, `list --recoverable`, `end` and `recover` build from the
// record (entries, rows, lines, the recovery command) without a crash or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quon-zera/JsonWriter.h"
#include "quon-zire/cli/ListEntry.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/RecordScan.h"
#include "quon-zire/cli/RecoverVerb.h"
#include "quon-zire/cli/RecoverableRow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quon;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_record(text);
    if (!parsed) return 0;
    const nlohmann::json& record = *parsed;
    const CurrentBoot boot{"0b0b0b0b-0000-4000-8000-000000000000", "boottime:100.000000"};
    // Liveness asks the kernel about the record's process number with signal 0, which sends nothing,
    // and reads its command line.
    bool alive = holder_is_alive(record, boot, "f00d");
    (void)is_quon_holder(record);
    (void)record_has_fields(record);
    (void)field_integer(record, "holder_pid");
    (void)field_time(record, "created_at");
    auto entry = list_entry("f00d", record, alive);
    (void)is_orphan_entry(entry);
    (void)list_line(entry);
    auto row = recoverable_row("f00d", record, boot);
    (void)recoverable_line(row);
    (void)compare_recoverable_rows(row, row);
    for (bool fresh : {false, true}) {
        auto argv = recovery_command("/usr/bin/quon-hold", "beef", "f00d", record, row, fresh);
        if (argv.empty()) std::abort();
    }
    // Entries and rows are written out by the holder's JSON writer.
    std::string out;
    (void)write_json(entry, out);
    (void)write_json(row, out);
    return 0;
}
