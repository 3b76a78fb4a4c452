// What the import fuzz targets check on every input: a refused file shows
// exactly one message and yields no text; an accepted one yields a table
// that loads, writes back to the same text, and survives discretization.
#pragma once

#include <string>

#include "veltrane/algorithms/discretize.h"
#include "veltrane/model/table.h"

namespace fuzz_import {

inline void Require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

class CountingSink : public veltrane::MessageSink {
public:
    int count = 0;
    veltrane::Answer show(veltrane::MessageKind, const std::string&, const std::string&) override
    {
        ++count;
        return veltrane::Answer::Ok;
    }
};

inline void CheckImport(bool ok, const std::string& text, const CountingSink& sink)
{
    using namespace veltrane;
    Require(sink.count == (ok ? 0 : 1));
    if (!ok) {
        Require(text.empty());
        return;
    }
    CountingSink quiet;
    dTable t;
    Require(t.LoadTable(text, quiet));
    Require(t.TableText() == text);
    if (t.exampleCount > 2000)
        return;
    for (DiscretizeMethod method : {DiscretizeMethod::Mdl, DiscretizeMethod::EqualFrequency, DiscretizeMethod::EqualWidth}) {
        DiscretizeOptions options;
        options.method = method;
        options.bins = 3;
        CountingSink s;
        CutSet cuts;
        if (!FindCuts(t, options, s, cuts)) {
            Require(s.count == 1);
            continue;
        }
        std::string cut;
        Require(ApplyCuts(t, cuts, s, cut));
        dTable back;
        Require(back.LoadTable(cut, s));
        Require(back.exampleCount == t.exampleCount);
        CutSet again;
        Require(ReadCuts(cut, "t", s, again));
        Require(again.columns.size() == cuts.columns.size());
        for (size_t i = 0; i < cuts.columns.size(); ++i)
            Require(again.columns[i].cuts == cuts.columns[i].cuts);
    }
}

}  // namespace fuzz_import
