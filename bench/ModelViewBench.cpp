// tarnwick-model-bench LIST: times the list model alone: loading LIST, and
// each of the four view changes on the loaded list, which read the list file
// again. Prints each figure as the best of three runs, in seconds, with each
// view change as a share of the load.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "BestOfThree.h"
#include "ValidatorListModel.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnwick-model-bench LIST\n");
    return 2;
  }
  const std::string list = argv[1];
  ValidatorListModel model;
  const double load = BestOfThree([&] {
    FWNotification error;
    if (!model.Load(list, error)) throw std::runtime_error(error.GetMessage());
  });
  std::printf("model Load: %.3f s (%d rows)\n", load, model.GetNumberRows());
  struct View {
    const char* name;
    ValidatorView view;
  };
  const View views[] = {{"bad numbers", ValidatorView::BadNumbers},
                        {"duplicates", ValidatorView::Duplicates},
                        {"need validate", ValidatorView::NeedValidate},
                        {"all", ValidatorView::All}};
  for (const View& view : views) {
    const double took = BestOfThree([&] { model.ShowView(view.view); });
    std::printf("view %-13s %.3f s, %.2f x the load (%d rows)\n", view.name, took, took / load,
                model.GetNumberRows());
  }
  return 0;
}
