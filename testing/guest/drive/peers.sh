# Sourced by a scenario: what sg3_utils, wodim and libcdio's cd-info say of each drive named,
# as root, into /out/peers-srN.txt, each tool's output after a "== TOOL" line.
run_peers() {
  for dev in "$@"; do
    {
      echo "== sg_inq"; sg_inq "$dev"
      echo "== sg_vpd sn"; sg_vpd -p sn "$dev"
      echo "== sg_vpd di"; sg_vpd -p di "$dev"
      echo "== sg_modes"; sg_modes -p 0x2a "$dev"
      echo "== sg_get_config"; sg_get_config "$dev"
      echo "== wodim"; wodim -prcap dev="$dev"
      echo "== cd-info"; cd-info --no-cddb --dvd "$dev"
    } >"/out/peers-$(basename "$dev").txt" 2>&1 </dev/null 7>&-
  done
}
