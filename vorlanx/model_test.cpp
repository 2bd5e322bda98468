/*
 * Checks the trajectory equations against a table of worked values and at the edges where they
 * change branch or stop applying. The model takes its inputs from the shared record shot and
 * writes its results back there, so a test fills the inputs, calls computeTrajectory and then
 * reads the fields. The range check needs only the inputs, while resultsAreFinite means something
 * only after a computation. Table values are compared as six-digit text, while recomputed values
 * must match to the last bit.
 */
#include "vorlanx/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "vorlanx/shotrecord.h"

using namespace vorlanx;

namespace {

// Six significant digits, the way the worked example states its values.
std::string sixDigits(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The fixture gives each test the worked example's inputs with a 300 yard target, past the 200
// yard zero. A test that needs other inputs calls setInputs again, which replaces them all.
class Model : public testing::Test {
protected:
    void SetUp() override { setInputs(2900, 0.4f, 1.5f, 200, 300); }

    static void setInputs(float velocity, float coefficient, float sight, float zero, float target) {
        // The whole record is cleared first because shot outlives a test and a loop pass;
        // otherwise a result left from the previous case could satisfy an expectation.
        shot = ShotRecord{};
        shot.muzzleVelocity = velocity;
        shot.ballisticCoefficient = coefficient;
        shot.sightHeight = sight;
        shot.zeroRange = zero;
        shot.targetRange = target;
    }
};

// One result field with its expected value in three target columns. The member pointer lets a
// single loop read whichever field the row names. Rows that depend only on the zero range repeat
// one value across the columns.
struct ExampleRow {
    const char* name;
    float ShotRecord::*field;
    double atTarget300;
    double atTarget80;
    double atTarget100;
};

// MV 2900, BC 0.4, SH 1.5, ZR 200; targetOffset is the value after the half-zero rule.
constexpr ExampleRow workedExample[] = {
    {"velocityAtZero", &ShotRecord::velocityAtZero, 2453.88, 2453.88, 2453.88},
    {"velocityAtTarget", &ShotRecord::velocityAtTarget, 2244.78, 2717.08, 2672.28},
    {"flightTimeFactor", &ShotRecord::flightTimeFactor, 0.133608, 0.133608, 0.133608},
    {"timeToZero", &ShotRecord::timeToZero, 0.224928, 0.224928, 0.224928},
    {"timeToTarget", &ShotRecord::timeToTarget, 0.352764, 0.0855003, 0.107768},
    {"gravityFactorZero", &ShotRecord::gravityFactorZero, 182.015, 182.015, 182.015},
    {"gravityFactorTarget", &ShotRecord::gravityFactorTarget, 176.866, 188.496, 187.393},
    {"dropAtZero", &ShotRecord::dropAtZero, 9.20858, 9.20858, 9.20858},
    {"dropAtTarget", &ShotRecord::dropAtTarget, 22.0096, 1.37796, 2.17636},
    {"maxPathHeight", &ShotRecord::maxPathHeight, 1.85880, 1.85880, 1.85880},
    {"boreSlopeZero", &ShotRecord::boreSlopeZero, 5.35429, 5.35429, 5.35429},
    {"boreSlopeTarget", &ShotRecord::boreSlopeTarget, 7.83652, 3.59745, 3.67636},
    {"targetOffset", &ShotRecord::targetOffset, -7.44670, 1.40547, 1.85880},
};

TEST_F(Model, WorkedExampleReproducesToSixDigits) {
    struct Column {
        float target;
        double ExampleRow::*expected;
        Layout layout;
        const char* sign;
        const char* word;
    };
    // The targets cover a drop past the zero, a plain rise, and the exact half of the zero. At 100
    // the slopes alone would give 5.35429 - 3.67636 = 1.67793, but the expected offset is the
    // maximum height, 1.85880.
    const Column columns[] = {
        {300, &ExampleRow::atTarget300, Layout::drop, "-", "Drop "},
        {80, &ExampleRow::atTarget80, Layout::rise, "+", "Rise "},
        {100, &ExampleRow::atTarget100, Layout::rise, "+", "Rise "},
    };
    for (const Column& column : columns) {
        setInputs(2900, 0.4f, 1.5f, 200, column.target);
        ASSERT_TRUE(rangesWithinModel());
        EXPECT_EQ(computeTrajectory(), column.layout) << column.target;
        EXPECT_EQ(shot.offsetSign, column.sign);
        EXPECT_EQ(shot.offsetWord, column.word);
        EXPECT_TRUE(resultsAreFinite());
        // Both sides pass through the same formatting, so trailing zeros written in the table do
        // not matter: -7.44670 becomes -7.4467 on either side.
        for (const ExampleRow& row : workedExample)
            EXPECT_EQ(sixDigits(shot.*row.field), sixDigits(row.*column.expected))
                << row.name << " at target " << column.target;
    }
}

// Each stored result is a single, and the next equation reads that single: recomputing the drop
// from the stored time and factor must give the stored drop exactly.
TEST_F(Model, LaterEquationsReadTheStoredSingles) {
    computeTrajectory();
    // Widening the stored single loses nothing, and the product is then formed in double and
    // narrowed once, in the same order as the model does it. Multiplying in single precision could
    // round differently and break the exact comparison.
    const double time = shot.timeToTarget;
    EXPECT_EQ(shot.dropAtTarget, static_cast<float>(time * time * shot.gravityFactorTarget));
    EXPECT_EQ(shot.maxPathHeight, static_cast<float>(double{shot.timeToZero} * shot.timeToZero * double{48.6f} -
                                                     double{0.4f} * shot.sightHeight));
}

TEST_F(Model, TargetAtTheZeroIsADropOfExactlyNothing) {
    setInputs(2900, 0.4f, 1.5f, 200, 200);
    // Equal ranges fail the model's "target short of zero" test and so take the drop layout. Both
    // slopes come from identical operands, so their difference is exactly positive zero, which is
    // why the sign bit must be clear although the sign text is "-".
    EXPECT_EQ(computeTrajectory(), Layout::drop);
    EXPECT_EQ(shot.targetOffset, 0.0f);
    EXPECT_FALSE(std::signbit(shot.targetOffset));
    EXPECT_EQ(shot.velocityAtTarget, shot.velocityAtZero);
    EXPECT_EQ(shot.offsetSign, "-");
    EXPECT_EQ(shot.offsetWord, "Drop ");
}

TEST_F(Model, OneYardShortOfTheZeroRisesALittle) {
    setInputs(2900, 0.4f, 1.5f, 200, 199);
    EXPECT_EQ(computeTrajectory(), Layout::rise);
    EXPECT_GT(shot.targetOffset, 0.0f);
    EXPECT_LT(shot.targetOffset, 0.1f);
}

// Only an exact half takes the maximum height; the half of 225 is 112.5, not 112.
TEST_F(Model, HalfZeroRuleNeedsTheExactHalf) {
    struct Case {
        float zero;
        float target;
        bool replaced;
    };
    const Case cases[] = {{225, 112.5f, true}, {225, 112, false}, {200, 100, true}, {200, 100.5f, false}};
    for (const Case& c : cases) {
        setInputs(2900, 0.4f, 1.5f, c.zero, c.target);
        EXPECT_EQ(computeTrajectory(), Layout::rise);
        if (c.replaced) {
            EXPECT_EQ(shot.targetOffset, shot.maxPathHeight) << c.zero << " " << c.target;
        } else {
            const float fromSlopes = static_cast<float>(
                ((double{shot.boreSlopeZero} - shot.boreSlopeTarget) * shot.targetRange) / 100);
            EXPECT_EQ(shot.targetOffset, fromSlopes) << c.zero << " " << c.target;
            // Shows that the two figures really differ for this case, so the comparison above can
            // tell which one was stored.
            EXPECT_NE(shot.targetOffset, shot.maxPathHeight);
        }
    }
}

// The drop layout never takes the maximum height, not even for a target at twice the zero.
TEST_F(Model, DropLayoutKeepsTheSlopeDifference) {
    // Here the zero is half the target, the reverse of the relation the rule looks for, and the
    // drop branch returns before that rule is reached.
    setInputs(2900, 0.4f, 1.5f, 100, 200);
    EXPECT_EQ(computeTrajectory(), Layout::drop);
    EXPECT_NE(shot.targetOffset, shot.maxPathHeight);
    EXPECT_LT(shot.targetOffset, 0.0f);
}

TEST_F(Model, NoSightHeightLeavesTheHeightToTheTimeAlone) {
    // With a zero sight height the subtracted share vanishes from the height, and the slope at the
    // zero is just the drop times 100 over the 200 yard range.
    setInputs(2900, 0.4f, 0, 200, 300);
    computeTrajectory();
    EXPECT_EQ(shot.maxPathHeight, static_cast<float>(double{shot.timeToZero} * shot.timeToZero * double{48.6f}));
    EXPECT_EQ(shot.boreSlopeZero, static_cast<float>(double{shot.dropAtZero} * 100 / 200));
}

// For MV 2900 and BC 0.4 the time-of-flight bracket reaches zero near 2494.9 yards and the velocity
// bracket near 2496; both ranges are tested, and a tiny coefficient pulls the limits in.
TEST_F(Model, RangesPastTheLimitsAreOutsideTheModel) {
    struct Case {
        float coefficient;
        float zero;
        float target;
        bool within;
    };
    // At 2495.5 the velocity bracket is still slightly positive and only the time bracket fails,
    // so that row proves the second condition is checked. The 2500 yard zero with a 300 yard
    // target proves the zero range is tested too. With coefficient 0.05 both limits shrink to
    // about 312 yards, which still admits 300.
    const Case cases[] = {
        {0.4f, 200, 2400, true},  {0.4f, 200, 2494, true},     {0.4f, 200, 2495.5f, false},
        {0.4f, 200, 2500, false}, {0.4f, 2500, 300, false},   {0.4f, 200, 1e30f, false},
        {1e-30f, 200, 300, false}, {1e-45f, 200, 300, false}, {0.05f, 200, 300, true},
    };
    for (const Case& c : cases) {
        setInputs(2900, c.coefficient, 1.5f, c.zero, c.target);
        EXPECT_EQ(rangesWithinModel(), c.within) << c.coefficient << " " << c.zero << " " << c.target;
        if (c.within) {
            computeTrajectory();
            EXPECT_TRUE(resultsAreFinite());
            EXPECT_GT(shot.timeToTarget, 0.0f);
        }
    }
}

TEST_F(Model, AbsurdSightHeightsGiveResultsThatAreNotFinite) {
    // The slopes divide the sight height by the range, so a short zero takes them past any single.
    for (float sight : {3e38f, -3e38f}) {
        // At the 50 yard zero the slope is about 3e38 * 100 / 50 = 6e38, beyond the largest single
        // of about 3.4e38. The range check ignores the sight height, so it still passes and only
        // the check on the results can catch this.
        setInputs(2900, 0.4f, sight, 50, 100);
        ASSERT_TRUE(rangesWithinModel());
        computeTrajectory();
        EXPECT_FALSE(resultsAreFinite()) << sight;
    }
    // The same ranges with a large but representable height give a slope near 2e6, so size alone
    // does not make a result count as not finite.
    setInputs(2900, 0.4f, 1e6f, 50, 100);
    computeTrajectory();
    EXPECT_TRUE(resultsAreFinite());
}

} // namespace
