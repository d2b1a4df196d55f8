#pragma once

// What the factor tests compare and how they undo: a snapshot of everything a column's data
// and factor part hold, and the undo of the newest operation by putting back its entries,
// newest first.

#include "sheet/model/records/sheet_record.h"
#include "sheet/model/undo/undo_restore.h"
#include "sheet_test_support.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct Column_Snapshot
{
    int32_t column_type = 0;
    int32_t nlevels = 0;
    int32_t level_display = 0;
    int32_t format = 0;
    int32_t level_format = 0;
    int32_t reference_level = 0;
    int32_t max_label_length = 0;
    int32_t date_format = 0;
    int32_t date_base = 0;
    int32_t decimals = 0;
    int32_t text_limit = 0;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::vector<double> level_values;
    std::vector<std::string> labels;
    std::vector<int32_t> colours;

    bool operator==(const Column_Snapshot&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Column_Snapshot& snapshot);

Column_Snapshot Snapshot(const Column* column);

class Factor_Test : public Sheet_Test
{
protected:
    // A factor of n levels holding the cells (0 for missing), with level values and labels
    // when given.
    Column* Make_Factor(Sheet* sheet, const std::vector<double>& cells, int32_t levels,
                        const std::vector<double>& values = {}, const std::vector<std::string>& labels = {});
    // A text column holding the texts.
    Column* Make_Texts(Sheet* sheet, const std::vector<std::string>& texts, int32_t type = COLUMN_TEXT);
    // The cells of a numeric column, with 0 for the missing value.
    std::vector<double> Cells(const Column* column);
    std::vector<std::string> Labels(const Column* column);
    std::vector<double> Level_Values(const Column* column);
    // Runs `change` on a fresh column from `make` once for every count in [0, attempts) of
    // allocations let through before one fails: a change that fails must leave the column as it
    // was (and with `done_changes`, one that is done must change it). The count of failed runs.
    int Failures_Leave_The_Column_Alone(const std::function<Column*(Sheet*)>& make,
                                        const std::function<int(Column*)>& change, long attempts,
                                        bool done_changes = false);
};
