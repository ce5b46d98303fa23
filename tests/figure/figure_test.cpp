/*
 * Checks the rules of the figure record: a press in pixels is divided by the grid step and stored
 * as the next vertex, in grid units. Slots count from 1, and PointCount tells how many are in use.
 * The tests drive it through SetGridStep, AddPoint and ResetFigure, then read the fields directly.
 * Refused calls must leave the record as it was.
 */
#include "figure/figure.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/runtime/exceptions.h"

TEST(Figure, StartsEmptyWithStepFiveAndZeroSlots) {
  const TFigure figure;
  EXPECT_EQ(figure.PointCount, 0);
  EXPECT_EQ(figure.GridStep, 5);
  for (int i = 1; i <= MaxPoints; ++i) {
    EXPECT_EQ(figure.PointX[i], 0);
    EXPECT_EQ(figure.PointY[i], 0);
  }
}

TEST(Figure, SlotsCountFromOneToMaxPoints) {
  TFigure figure;
  EXPECT_THROW(figure.PointX[0], std::out_of_range);
  EXPECT_THROW(figure.PointY[MaxPoints + 1], std::out_of_range);
  figure.PointX[MaxPoints] = 7;
  EXPECT_EQ(figure.PointX[MaxPoints], 7);
}

TEST(Figure, PressesSnapTowardZero) {
  struct Case {
    std::int32_t step, x, y, gx, gy;
  };
  // Each case is step, press, expected vertex. Division drops the fraction on both sides of zero:
  // -7 / 5 gives -1 and -3 / 5 gives 0, where rounding down would give -2 and -1.
  const Case cases[] = {
      {5, 4, 4, 0, 0},       {5, 5, 9, 1, 1},      {5, 23, 41, 4, 8},     {5, 0, 0, 0, 0},
      {-5, 23, 41, -4, -8},  {10, 23, 41, 2, 4},   {1, 679, 440, 679, 440}, {-1, 3, 0, -3, 0},
      {INT_MIN, 23, 41, 0, 0}, {INT_MAX, INT_MAX, 1, 1, 0}, {5, -7, -3, -1, 0},
      // The one division that leaves 32 bits saturates instead of wrapping.
      {-1, INT_MIN, 0, INT_MAX, 0},
  };
  for (const Case& c : cases) {
    TFigure figure;
    SetGridStep(figure, c.step);
    ASSERT_TRUE(AddPoint(figure, c.x, c.y));
    EXPECT_EQ(figure.PointCount, 1);
    EXPECT_EQ(figure.PointX[1], c.gx) << "step " << c.step << " press " << c.x << "," << c.y;
    EXPECT_EQ(figure.PointY[1], c.gy) << "step " << c.step << " press " << c.x << "," << c.y;
  }
}

TEST(Figure, VerticesAppendInOrderAndEqualOnesAreKept) {
  TFigure figure;
  AddPoint(figure, 23, 41);
  // 21 / 5 = 4 and 44 / 5 = 8, the same vertex as the press before; it still takes a slot of its
  // own.
  AddPoint(figure, 21, 44);  // same cell
  AddPoint(figure, 50, 5);
  ASSERT_EQ(figure.PointCount, 3);
  EXPECT_EQ(figure.PointX[1], 4);
  EXPECT_EQ(figure.PointY[1], 8);
  EXPECT_EQ(figure.PointX[2], 4);
  EXPECT_EQ(figure.PointY[2], 8);
  EXPECT_EQ(figure.PointX[3], 10);
  EXPECT_EQ(figure.PointY[3], 1);
}

TEST(Figure, StepChangeKeepsVerticesAndSnapsLaterPresses) {
  TFigure figure;
  AddPoint(figure, 23, 41);
  SetGridStep(figure, 10);
  EXPECT_EQ(figure.GridStep, 10);
  EXPECT_EQ(figure.PointX[1], 4);
  EXPECT_EQ(figure.PointY[1], 8);
  // The same press now gives 23 / 10 = 2 and 41 / 10 = 4, while vertex 1 keeps the units it was
  // stored with.
  AddPoint(figure, 23, 41);
  EXPECT_EQ(figure.PointX[2], 2);
  EXPECT_EQ(figure.PointY[2], 4);
}

TEST(Figure, ResetKeepsTheStepAndTheNextPressIsVertexOne) {
  TFigure figure;
  SetGridStep(figure, 7);
  AddPoint(figure, 30, 30);
  AddPoint(figure, 60, 60);
  ResetFigure(figure);
  EXPECT_EQ(figure.PointCount, 0);
  EXPECT_EQ(figure.GridStep, 7);
  AddPoint(figure, 14, 70);
  EXPECT_EQ(figure.PointCount, 1);
  EXPECT_EQ(figure.PointX[1], 2);
  EXPECT_EQ(figure.PointY[1], 10);
}

TEST(Figure, StepZeroIsRefusedAndChangesNothing) {
  TFigure figure;
  SetGridStep(figure, 9);
  AddPoint(figure, 20, 30);
  try {
    SetGridStep(figure, 0);
    FAIL() << "a step of 0 was taken";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'0' is not a valid grid step");
  }
  EXPECT_EQ(figure.GridStep, 9);
  EXPECT_EQ(figure.PointCount, 1);
  EXPECT_EQ(figure.PointX[1], 2);

  // A step of 0 that got into the record by hand still never divides.
  figure.GridStep = 0;
  EXPECT_FALSE(AddPoint(figure, 20, 30));
  EXPECT_EQ(figure.PointCount, 1);
}

TEST(Figure, PressBeyondCapacityIsIgnored) {
  TFigure figure;
  // At step 5 these presses store (i, 2i), so no two slots are alike. The extra press would store
  // (0, 0), which matches none of them, so an overwritten slot would show.
  for (int i = 1; i <= MaxPoints; ++i) ASSERT_TRUE(AddPoint(figure, i * 5, i * 10));
  const TFigure before = figure;
  EXPECT_FALSE(AddPoint(figure, 3, 3));
  EXPECT_EQ(figure.PointCount, MaxPoints);
  for (int i = 1; i <= MaxPoints; ++i) {
    EXPECT_EQ(figure.PointX[i], before.PointX[i]);
    EXPECT_EQ(figure.PointY[i], before.PointY[i]);
  }
  ResetFigure(figure);
  // Capacity depends on the current count, so a reset makes room again.
  EXPECT_TRUE(AddPoint(figure, 3, 3));
}
