#pragma once

// The guard that every command which changes a Sheet calls first: a protected or view-only
// Sheet is only changed after the user agrees to unprotect it, which also loads its values.

#include <cstdint>

struct Sheet;

// 0: go on with the change; 1: refuse it. A null Sheet, and one that is not view-only and
// either not protected or asked with `ignore_protection`, go on unasked. A Sheet fed by a DDE
// link shows "This sheet has an active DDE link\nChange the data in the DDE server %s" and goes
// on. Otherwise the question "This Sheet is in Read Only mode so may not be changed.\nDo you want
// to Unprotect the data to complete this action?": No refuses; Yes loads the values (ending the
// view-only state) and goes on, or shows "Failed to load column data" and refuses; after a Yes
// the Sheet is no longer protected either way.
int16_t Check_Read_Only(Sheet* sheet, int16_t ignore_protection);
