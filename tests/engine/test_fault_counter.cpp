/*
 * Checks the counter of server starts that is kept among the server's settings, by changing it
 * through SetFaultId and IncrementFaultId and reading the store directly. A reset stores 1, while
 * a plain read hands back the count and stores the next one. The order of the calls matters, since
 * each step builds on the stored value of the one before.
 */
#include "engine/fault_counter.h"
#include "platform/settings_store.h"
#include "tests/engine/engine_test_support.h"

#include <gtest/gtest.h>
#include <optional>

namespace
{

const std::string kServerOptions = "Software\\Halcyr\\Mirelta\\v1.0\\Server\\Options";

std::optional<std::int32_t> StoredFaultId()
{
    const platform::SettingsStore store(platform::SettingsStore::UserStorePath());
    const std::optional<platform::SettingValue> value = store.ReadValue(kServerOptions, "FaultId");
    if (!value || value->type != platform::SettingValue::Type::Integer)
        return std::nullopt;
    return value->integer;
}

class FaultCounterTest : public testing::Test
{
protected:
    engine_test::EngineLinkEnvironment m_environment;
};

TEST_F(FaultCounterTest, ResetReadAndIncrementInTheServerSettings)
{
    IncrementFaultId();
    EXPECT_EQ(StoredFaultId(), 2) << "a missing counter counts as 1";

    std::int32_t record = 0;
    EXPECT_EQ(SetFaultId(record, true), 1);
    EXPECT_EQ(record, 1);
    EXPECT_EQ(StoredFaultId(), 1);

    IncrementFaultId();
    IncrementFaultId();
    EXPECT_EQ(StoredFaultId(), 3);
    // The record receives 3, the value before the increase, and the store then holds 4.
    EXPECT_EQ(SetFaultId(record, false), 1);
    EXPECT_EQ(record, 3);
    EXPECT_EQ(StoredFaultId(), 4);
    EXPECT_TRUE(m_environment.shell().messages.empty());

    // The program's own settings mode is back in force.
    std::string path;
    ASSERT_EQ(BuildRegistryPath("Options", path), kRegistryOk);
    EXPECT_EQ(path, "Software\\Halcyr\\Mirelta\\v1.0\\Options");
}

TEST_F(FaultCounterTest, NothingIsWrittenWithoutTheSettingsLibrary)
{
    ResetRegistrySettings();
    // The 5 is a value the counter would not produce here, so it shows that a failed call leaves
    // the record alone.
    std::int32_t record = 5;
    EXPECT_EQ(SetFaultId(record, true), 0);
    EXPECT_EQ(record, 5);
    IncrementFaultId();
    EXPECT_EQ(StoredFaultId(), std::nullopt);
}

} // namespace
