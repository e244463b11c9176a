// Reading the records of the sessions directory and judging whether their holders still run.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/RecordScan.h"
#include "support/SessionHolderProcess.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

using nlohmann::json;

// Binary mode keeps the bytes exactly as given, which matters for the ill-formed UTF-8 below.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> ids(const std::vector<ScannedRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.id);
    return out;
}

// A process number that belonged to a process that has ended.
pid_t ended_pid() {
    // The child must be waited for, not just ended, because an unreaped child remains in the
    // process table and its number would still name a process.
    pid_t pid = ::fork();
    // _exit leaves the child at once, without running the exit handlers or flushing the buffered
    // output it inherited from the test program.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST(RecordScan, TakesOnlyJsonFilesAndSortsIdsByBytes) {
    vorn::test::TempDir dir("qz-scan");
    for (const char* name : {"a.json", "B.json", "10.json", ".json", "x.jsonl", "x.json.bak", "json", "x.json.tmp"})
        write_file(dir / name, "{\"crew\":\"c\"}");
    // The name must end in exactly ".json", and the id is what stands before it, so the file
    // ".json" gives an empty id. Byte order puts digits before capitals and capitals before small
    // letters.
    EXPECT_EQ(ids(scan_session_records(dir.path())), (std::vector<std::string>{"", "10", "B", "a"}));
}

TEST(RecordScan, SkipsWhatIsNotOneJsonDocumentInUtf8) {
    vorn::test::TempDir dir("qz-scan");
    write_file(dir / "trailing.json", "{} more");
    write_file(dir / "notjson.json", "hello");
    write_file(dir / "badutf8.json", "{\"crew\":\"\xff\"}");
    write_file(dir / "empty.json", "");
    write_file(dir / "array.json", " [] \n");
    write_file(dir / "null.json", "null");
    // These brackets are balanced and form valid JSON, but the nesting of 100000 is beyond what
    // the scan accepts.
    write_file(dir / "deep.json", std::string(100000, '[') + std::string(100000, ']'));
    ::mkdir((dir / "dir.json").c_str(), 0700);
    auto records = scan_session_records(dir.path());
    // The check stops the test on a mismatch because the next lines index both records. Whitespace
    // around a document is allowed, and any JSON value counts as a record at this stage, while the
    // directory named dir.json is passed over.
    ASSERT_EQ(ids(records), (std::vector<std::string>{"array", "null"}));
    // Records without fields are returned by the scan, and this test is what lets a caller tell
    // them apart.
    EXPECT_FALSE(record_has_fields(records[0].record));
    EXPECT_FALSE(record_has_fields(records[1].record));
}

TEST(RecordScan, MissingDirectoryHasNoRecords) { EXPECT_TRUE(scan_session_records("/nonexistent/qz").empty()); }

TEST(RecordFields, TakeAMemberOnlyWithItsType) {
    // An integer field must be a JSON integer that fits a signed 64-bit number, so 7.0 and
    // 18446744073709551615 are both refused. A time is wider and takes the integer 7 as 7.0. A
    // null member counts as present, and a record that is no object simply has no fields.
    auto record = json::parse(R"({"a":"text","i":7,"f":7.0,"big":18446744073709551615,"neg":-3,"b":true,"n":null})");
    EXPECT_EQ(field_text(record, "a"), "text");
    EXPECT_EQ(field_text(record, "i"), std::nullopt);
    EXPECT_EQ(field_integer(record, "i"), 7);
    EXPECT_EQ(field_integer(record, "neg"), -3);
    EXPECT_EQ(field_integer(record, "f"), std::nullopt);
    EXPECT_EQ(field_integer(record, "big"), std::nullopt);
    EXPECT_EQ(field_time(record, "i"), 7.0);
    EXPECT_EQ(field_time(record, "a"), std::nullopt);
    EXPECT_EQ(field_flag(record, "b"), true);
    EXPECT_EQ(field_flag(record, "i"), std::nullopt);
    EXPECT_TRUE(has_field(record, "n"));
    EXPECT_TRUE(field_copy(record, "missing").is_null());
    EXPECT_EQ(field_text(json::array(), "a"), std::nullopt);
}

TEST(HolderLiveness, FollowsBootAndProcess) {
    const std::string id = "797ae98c-d3a2-46a6-9a1d-3870a967cbe4";
    const std::string other = "0b0b0b0b-0000-4000-8000-000000000000";
    const std::string time = "boottime:100.000000";
    const CurrentBoot boot{id, time};
    // Starts a real holder for session ab12, needed because after a change of boot a running
    // process number is not enough.
    vorn::test::SessionHolderProcess holder("ab12");
    ASSERT_TRUE(holder.ready());
    // Three process numbers cover the outcomes: a running program that is no holder, a process
    // that has ended, and the holder of ab12.
    const long long me = ::getpid();
    const long long gone = ended_pid();
    const long long held = holder.pid();
    // With matching boots, or with either boot unknown, a running process is enough. With
    // differing boots the process must also be the holder of the session asked about, so the
    // holder of ab12 does not count for cd34. Before either rule applies, the number must be a
    // JSON integer, so a double or text with the same digits is refused, and so is process 1.
    struct Case {
        const char* what;
        json record;
        CurrentBoot boot;
        std::string session;
        bool alive;
    } cases[] = {
        {"running, same boot", {{"holder_pid", me}, {"boot_id", id}}, boot, "ab12", true},
        {"running, same boot time", {{"holder_pid", me}, {"boot_id", time}}, boot, "ab12", true},
        // After a restart the number may belong to any program: only this session's holder counts.
        {"another program, another boot", {{"holder_pid", me}, {"boot_id", other}}, boot, "ab12", false},
        {"another program, another boot time", {{"holder_pid", me}, {"boot_id", "boottime:1.000000"}}, boot, "ab12", false},
        {"the holder, another boot", {{"holder_pid", held}, {"boot_id", other}}, boot, "ab12", true},
        // A step of the wall clock moves the boot time older holders wrote: their holder still runs.
        {"the holder, a stepped boot time", {{"holder_pid", held}, {"boot_id", "boottime:48.000000"}}, boot, "ab12", true},
        {"another session's holder, another boot", {{"holder_pid", held}, {"boot_id", other}}, boot, "cd34", false},
        {"running, record without boot", {{"holder_pid", me}}, boot, "ab12", true},
        {"running, empty record boot", {{"holder_pid", me}, {"boot_id", ""}}, boot, "ab12", true},
        {"running, current boot unknown", {{"holder_pid", me}, {"boot_id", other}}, {"", ""}, "ab12", true},
        {"ended process", {{"holder_pid", gone}, {"boot_id", id}}, boot, "ab12", false},
        {"ended process, no boot", {{"holder_pid", gone}}, boot, "ab12", false},
        {"pid with a fraction", {{"holder_pid", static_cast<double>(me)}}, boot, "ab12", false},
        {"pid 1", {{"holder_pid", 1}}, boot, "ab12", false},
        {"pid as text", {{"holder_pid", std::to_string(me)}}, boot, "ab12", false},
        {"no pid", {{"boot_id", id}}, boot, "ab12", false},
        {"not an object", json::array({me}), boot, "ab12", false},
    };
    for (const auto& c : cases) EXPECT_EQ(holder_is_alive(c.record, c.boot, c.session), c.alive) << c.what;
}

TEST(HolderLiveness, OnlyQuonHoldersAreOurs) {
    // The holder text carries a version after the name, so the name alone has to decide. A null or
    // missing holder is not taken as ours, which keeps such records out of the recoverable listing
    // and its pruning.
    EXPECT_TRUE(is_quon_holder({{"holder", "quon-hold 0.1.0+b44d25cb6"}}));
    EXPECT_FALSE(is_quon_holder({{"holder", "vorn-hold (tamsel)"}}));
    EXPECT_FALSE(is_quon_holder({{"holder", nullptr}}));
    EXPECT_FALSE(is_quon_holder(json::object()));
}

}  // namespace
}  // namespace quon
