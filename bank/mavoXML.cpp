#include "bank/mavoXML.h"
#include "app/Errors.h"
void TExamBank::LoadExamData(const QString &) {}
void TExamBank::LoadExamDataFromBytes(const QByteArray &) {}
