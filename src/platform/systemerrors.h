#pragma once
// The system's error texts in Portuguese. Messages about files end with the system's reason ("Not a
// directory", "No space left on device"): every reason that a file or folder operation can give has its
// Portuguese text here, and every message of the program takes its reason from here.
#include <QString>

class QFileDevice;

// The reason of a system error number (errno); a number outside the table as "erro do sistema
// número <n>", never in the system's English.
QString SystemErrorText(int code);
// The same for a reason the system or Qt already wrote as text (QFile::errorString, strerror), in
// whatever language it came: a known reason becomes its Portuguese text, also at the end of a longer
// text ("...: Permission denied") and on a line of its own in a message of several lines, as the
// database writes them ("-No such file or directory"); any other text stays as it is.
QString SystemErrorText(const QString& systemText);
// The reason of a file's last error.
QString FileErrorText(const QFileDevice& file);
