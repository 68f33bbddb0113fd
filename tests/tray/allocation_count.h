// Every allocation through operator new in this test program is counted, so that a test can
// show that a piece of code allocates nothing. The counting operator new lives in
// allocation_count_test.cpp.
#pragma once

unsigned long AllocationCount();
