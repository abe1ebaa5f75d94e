#pragma once
// The symmetrical components in a record's phasor diagrams: a bay selector in the diagram's options and
// U1, U2, U0, I1, I2, I0 of the chosen bay as legend rows and arrows that follow the cursor.

class TRecordAnalysis;
class TfrmRoundOscil;

// Adds the selector to Diagram, a diagram of Analysis' record; the rows show while "Симметричные
// составляющие" is ticked.
void InstallSequenceRows(TfrmRoundOscil& Diagram, TRecordAnalysis& Analysis);
