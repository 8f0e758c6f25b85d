"""Paired runs of the benchmarks: two commands run alternately, so that a
change in the machine's load falls on both, and the median of each."""

import statistics


def alternate(a, b, repeat):
    """Runs a and b alternately, repeat times each: the runs of a, the runs of b."""
    ra, rb = [], []
    for _ in range(repeat):
        ra.append(a())
        rb.append(b())
    return ra, rb


def median(runs, field):
    """The median of one field of the runs: an attribute name or a tuple index."""
    if isinstance(field, str):
        return statistics.median(getattr(r, field) for r in runs)
    return statistics.median(r[field] for r in runs)
