#include "app/debuginfo/OmfRecords.h"

bool OmfRecordWalker::next(OmfRecord& record) {
  if (truncated_ || file_.atEnd()) return false;
  record.Start = file_.pos();
  record.Type = file_.u8();
  record.Length = file_.le16();
  ByteCursor body = file_.take(record.Length);
  if (file_.truncated()) {
    truncated_ = true;
    return false;
  }
  record.Content = body.take(record.Length > 0 ? record.Length - 1u : 0u);
  return true;
}
