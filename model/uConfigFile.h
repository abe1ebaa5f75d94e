#pragma once
// Where the program keeps its settings file "Config.ini": beside the program when that folder is writable
// and the program is not an installed one, otherwise in the user's configuration folder. The program and
// wavelook-cli find it alike.

#include <QString>

QString ConfigFilePath();
