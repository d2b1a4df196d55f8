#pragma once

// Cell_Node: one value of a column's chain. Nodes are carved from blocks (value storage), the
// last node of a block linked to the first of the next, so that a row is reached by walking.

// 24 bytes: the record size that the value storage and its memory bound count on.
struct Cell_Node
{
    Cell_Node* next;     // row + 1
    Cell_Node* previous; // row - 1
    union
    {
        double number; // numeric column types; factor cells hold the level number
        char* text;    // text column types: a slot, a pool text or null
    } value;
};
static_assert(sizeof(Cell_Node) == 24, "a cell node is three words");
