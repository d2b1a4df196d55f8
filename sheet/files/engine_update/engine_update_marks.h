#pragma once

// The process-wide engine-update and engine-transfer marks. Whoever starts an engine update sets
// the update mark around it; the update itself sets both around the single-sheet file it saves
// for the engine, which makes the single-sheet writer write its engine form.

#include <cstdint>

void Set_Engine_Update_Mark(int16_t on);
int16_t Get_Engine_Update_Mark();
void Set_Engine_Transfer_Mark(int16_t on);
int16_t Get_Engine_Transfer_Mark();
