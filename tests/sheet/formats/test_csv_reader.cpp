// Reading CSV files: the line rules and options of the reader, and placeholders filled below.
#include "r_data_test_support.h"
