# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The memory view's own tests: the parts that need no gdb, under plain
Python, on fixtures captured from real runs (set $snapshots) and on small
records made here."""
