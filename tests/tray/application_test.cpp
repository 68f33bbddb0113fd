/*
 * Error box text gains a full stop only when it lacks one; text already ending with one, or empty
 * text, is unchanged.
 */
#include "tray/application.h"

#include <gtest/gtest.h>

TEST(ErrorBoxText, EndsWithOneFullStop) {
  EXPECT_EQ(ErrorBoxText("'abc' is not a valid time"), "'abc' is not a valid time.");
  EXPECT_EQ(ErrorBoxText("Unable to write to C:\\x\\duskwatch.ini"),
            "Unable to write to C:\\x\\duskwatch.ini.");
  EXPECT_EQ(ErrorBoxText("Already ends."), "Already ends.");
  EXPECT_EQ(ErrorBoxText(""), "");
}
