// Pinning the local time zone: TZ names the zone glibc would read anyway, and local times stay.

#include "ScopedEnv.h"
#include "epub/LocalTimeZone.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The local offset from UTC, in seconds, at a few moments of a year (summer time included).
std::vector<long> LocalOffsets()
{
    std::vector<long> offsets;
    for (const std::time_t moment : {std::time_t(0), std::time_t(1'700'000'000), std::time_t(1'690'000'000)}) {
        std::tm local{};
        localtime_r(&moment, &local);
        offsets.push_back(local.tm_gmtoff);
    }
    return offsets;
}

TEST(LocalTimeZoneTest, SetsTzOnlyWhenUnsetAndKeepsLocalTimes)
{
    {
        fixtures::ScopedEnv tz("TZ", std::nullopt);
        tzset();
        const std::vector<long> before = LocalOffsets();
        PinLocalTimeZone();
        ASSERT_NE(std::getenv("TZ"), nullptr);
        EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
        tzset();
        EXPECT_EQ(LocalOffsets(), before);
    }
    {
        fixtures::ScopedEnv tz("TZ", QStringLiteral("Europe/Budapest"));
        PinLocalTimeZone();
        EXPECT_STREQ(std::getenv("TZ"), "Europe/Budapest");
    }
    tzset();
}

}  // namespace
