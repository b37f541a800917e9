#include "jww/document.h"

namespace sarumo {
namespace {

// Clearing runs for every file the list reads, so the tables are reset in
// place: their strings keep their buffers and nothing is allocated.
void Reset(ArchiveString& s) {
  s.Bytes.clear();
  s.Wide = false;
}

}  // namespace

void ClearJwwDocument(JwwDocument& doc) {
  THeader& h = doc.Header;
  h.Signature.clear();
  h.Version = 0;
  Reset(h.Memo);
  h.N.fill(0);
  h.R.fill(0.0);
  for (int i : {3, 4, 5, 6, 14, 17}) h.R[static_cast<std::size_t>(i)] = 1.0;
  h.SplitTens = 0;
  h.SplitUnits = 0;
  h.TableA.fill(TTableAF{1.0, 0.0, 0.0, -1});

  for (auto& g : doc.LayerGroups) {
    g.N1 = g.N2 = g.N3 = 0;
    g.GroupReal = 0.0;
    Reset(g.Name);
  }
  for (auto& l : doc.Layers) {
    l.N1 = l.N2 = 0;
    Reset(l.Name);
  }
  doc.TableB.fill(TTableB{});
  doc.TableC.fill(TTableCE{});
  doc.TableD.fill(TTableD{});
  doc.TableE.fill(TTableCE{});
  for (auto& c : doc.ColorTable) {
    c.N1 = c.N2 = c.N3 = c.N4 = 0;
    c.R1 = 0.0;
    Reset(c.Name);
  }
  for (auto& t : doc.LineTypeTable) {
    t.N.fill(0);
    t.N5 = 0;
    t.R.fill(0.0);
    Reset(t.Name);
  }
  doc.TableF.fill(TTableAF{});
  doc.Entities.Clear();
  doc.BlockDefs.clear();
}

void FreeJwwDocument(JwwDocument& doc) {
  ClearJwwDocument(doc);
  // Give the memory back, not only the elements.
  doc.Entities = EntityList{};
  std::vector<TEntBlockDef>().swap(doc.BlockDefs);
}

}  // namespace sarumo
