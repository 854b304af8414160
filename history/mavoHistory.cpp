#include "history/mavoHistory.h"
THistoryStore::THistoryStore(QString dataDir) : m_dir(std::move(dataDir)) {}
QString THistoryStore::DefaultDataDirectory() { return {}; }
bool THistoryStore::CheckDataDirectory() { return false; }
void THistoryStore::LoadHistory() {}
void THistoryStore::SaveHistory() {}
void THistoryStore::DeleteHistoryFiles() {}
qint32 SuccessPercent(qint32, qint32) { return 0; }
