#pragma once

// The maximum step size along the genome (cM) of the QTL scan, kept in the QTL detection record
// of the analysis option table. The QTL scan options dialog shows and stores it through these,
// and the marker data import reads it.

// The stored maximum step size; 1000000 when the table has no QTL detection record.
double GetQtlMaxStepSize();
// Stores the maximum step size; nothing without the record.
void SetQtlMaxStepSize(double value);
