# cmake -DINPUT=FILE -DOUTPUT=FILE -P CrLfText.cmake
# Writes INPUT's text to OUTPUT with CR LF line ends, as Windows' own text
# files have them (Notepad, type and more show them alike).
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
