#include "jww/document.h"

namespace sarumo {

void ClearJwwDocument(JwwDocument& doc) {
  doc = JwwDocument{};
  for (int i : {3, 4, 5, 6, 14, 17}) doc.Header.R[static_cast<std::size_t>(i)] = 1.0;
  for (auto& e : doc.Header.TableA) e = TTableAF{1.0, 0.0, 0.0, -1};
}

void FreeJwwDocument(JwwDocument& doc) {
  // Assigning a fresh document releases every array; shrink the big ones explicitly.
  doc.BlockDefs.clear();
  doc.BlockDefs.shrink_to_fit();
  doc.Entities.Clear();
  ClearJwwDocument(doc);
}

}  // namespace sarumo
