// The bundled production with its motion on the 60 Hz grid, loaded on the
// shared GL context, and how far two read-back pictures are apart.
#pragma once

#include "support/GlTest.h"
#include "timeline/Production.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct PictureDifference {
    double mean = 0.0;  // per colour channel, in levels of 255
    int worst = 0;
};
// Alpha is never shown, so it is left out; pictures of other sizes (or none)
// are as far apart as can be.
PictureDifference pictureDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

class GridProductionTest : public GlTest {
protected:
    void SetUp() override;

    timeline::Production production_{std::string(MORUN_SOURCE_DIR) + "/data"};
};

}  // namespace testsupport
