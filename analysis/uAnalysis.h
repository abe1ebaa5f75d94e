#pragma once
// Fault analysis in the program: the commands "Присоединения", "Спектр гармоник", "Мощность и
// составляющие" and "Место повреждения" under "Инструменты", and the bays' computed traces made again each
// time a record opens.

class TfrmMain;

void InstallAnalysis(TfrmMain& Main);
