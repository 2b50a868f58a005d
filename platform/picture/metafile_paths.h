// The path a metafile records between its begin and end records: figures of
// device points, each open or closed, the last one open to further lines
// until a move, a close or a shape of its own ends it. Depends on
// metafile_state.h.
#pragma once

#include <vector>

#include "platform/picture/metafile_state.h"

namespace platform::picture::detail {

class PathRecorder {
 public:
  bool recording() const { return recording_; }
  // Whether lines drawn from the current position go on the last figure.
  bool figure_open() const { return recording_ && figure_open_; }

  void Begin();
  // The figures stay for the fill, stroke or clip record that follows.
  void End() { recording_ = false; }
  void Abort();
  void CloseFigure();
  // A move: a figure of one point that lines then extend.
  void StartFigure(DPoint device);
  // Whole figures from a shape; none of them is extended afterwards.
  void AddFigures(const Rings& rings, bool closed);
  // Points appended to the open figure (only when figure_open()).
  void ExtendFigure(std::vector<DPoint>::const_iterator first,
                    std::vector<DPoint>::const_iterator last);
  // The figure just added by a line from the current position stays open.
  void KeepFigureOpen() { figure_open_ = true; }
  // Stops recording and hands over the figures and whether each is closed.
  void Take(Rings* figures, std::vector<bool>* closed);

 private:
  bool recording_ = false;
  bool figure_open_ = false;
  Rings figures_;
  std::vector<bool> closed_;
};

}  // namespace platform::picture::detail
