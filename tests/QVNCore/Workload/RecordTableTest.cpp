#include "QVNCore/Workload/RecordTable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

ProcessRecord record(pid_t pid, const std::string& path) {
    ProcessRecord made;
    made.pid = pid;
    made.path = path;
    return made;
}

std::vector<pid_t> pidsOf(const RecordTable& table) {
    std::vector<pid_t> pids;
    for (const ProcessRecord& held : table) pids.push_back(held.pid);
    return pids;
}

TEST(RecordTable, StaysInPidOrderAndHoldsOneRecordPerPid) {
    RecordTable table;
    for (const pid_t pid : {20, 30, 10, 25}) table.insert(record(pid, "/bin/a"));
    table.insert(record(25, "/bin/b"));
    EXPECT_EQ(pidsOf(table), (std::vector<pid_t>{10, 20, 25, 30}));
    ASSERT_NE(table.find(25), nullptr);
    EXPECT_EQ(table.find(25)->path, "/bin/b") << "a later record of a pid replaces the earlier";
    EXPECT_EQ(table.find(26), nullptr);

    table.erase(20);
    table.erase(99);
    EXPECT_EQ(pidsOf(table), (std::vector<pid_t>{10, 25, 30}));
}

} // namespace
} // namespace qvn
