# zibber-lab menu refusals (sourced by lab-cli.sh, which defines expect2).
menuOut=$(mktemp -d)
expect2 menu
expect2 menu --dpi-scale 1
expect2 menu --out "$menuOut/m.png" --dpi-scale 0
expect2 menu --out "$menuOut/m.png" --dpi-scale -1
expect2 menu --out "$menuOut/m.png" --dpi-scale 9
expect2 menu --out "$menuOut/m.png" --dpi-scale nan
expect2 menu --out "$menuOut/m.png" --dpi-scale big
expect2 menu --out "$menuOut/m.png" --dpi-scale 0.001
expect2 menu --out "$menuOut/m.png" --hover 1.5
expect2 menu --out "$menuOut/m.png" --gravity 0
expect2 menu --out "$menuOut/m.png" --gravity 0,1,0
expect2 menu --out "$menuOut/m.png" --gravity 0,inf
expect2 menu --out "$menuOut/m.png" --on 0100001
expect2 menu --out "$menuOut/m.png" --on 010000112
expect2 menu --out "$menuOut/m.png" --on 0100001x
expect2 menu --out "$menuOut/m.png" --balls -1
expect2 menu --out "$menuOut/m.png" --balls many
expect2 menu --out "$menuOut/m.png" --stage early
expect2 menu --out "$menuOut/m.png" --format jpeg
expect2 menu --out "$menuOut/m.png" --colour red
expect2 menu --out "$menuOut/m.png" --hover
expect2 menu --out "$menuOut/no-such-dir/m.png"
expect2 menu --out "$menuOut/m.png" --texts "$menuOut/no-such-dir/t.json"
expect2 menu --out "$menuOut"
rm -rf "$menuOut"
