# zibber-lab bench: it takes no arguments but its two switches.
expect2 bench --fast
expect2 bench --json extra
expect2 bench --quick=1
