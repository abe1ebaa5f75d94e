#!/usr/bin/env bash
# Writes the seed inputs of every fuzz target into OUTDIR/<target>: the bundled sample, records made by
# wavelook-gen in every form extended reading takes, and small texts of each kind of file the readers take.
#   bash fuzz/seeds.sh GENERATOR OUTDIR
set -euo pipefail
gen=$1
out=$2
cd "$(dirname "$0")/.."
rm -rf "$out"
mkdir -p "$out"/{cfg,record,ini,formula,template,points,funclib}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A record target input: the flags byte, then the .cfg, the bytes \0DAT\0 and the .dat (or one .cff).
record() { # NAME FLAGS CFG [DAT]
  {
    printf "\\x$(printf %02x "$2")"
    cat "$3"
    if [ $# -ge 4 ]; then
      printf '\0DAT\0'
      cat "$4"
    fi
  } >"$out/record/$1"
}

cp samples/sample.cfg "$out/cfg/sample.cfg"
head -c 3000 samples/sample.dat >"$tmp/sample.dat"
record sample 0 samples/sample.cfg "$tmp/sample.dat"
record sample-cp866-chunks 100 samples/sample.cfg "$tmp/sample.dat"

n=0
while read -r flags options; do
  n=$((n + 1))
  # shellcheck disable=SC2086
  "$gen" variant "$tmp" --name v$n --rows 12 --analog 2 --digital 3 $options
  if [ -f "$tmp/v$n.cff" ]; then
    cp "$tmp/v$n.cff" "$out/cfg/v$n.cff"
    record v$n "$flags" "$tmp/v$n.cff"
  else
    cp "$tmp/v$n.cfg" "$out/cfg/v$n.cfg"
    record v$n "$flags" "$tmp/v$n.cfg" "$tmp/v$n.dat"
  fi
done <<'VARIANTS'
1
17 --rev 1991
33 --rev 2013 --missing
1 --type binary
49 --type binary32 --missing
1 --type float32 --rates 1000:4,0:4,2000:12
1 --stamps 500:0.5 --no-stamps
17 --scramble --lenient
3 --cff
3 --type binary --cff
65 --ft ascii --rows 20
1 --blank-lines --padding nul --first-number 0
1 --total-letter --analog-shift --status no-y --cfg-padding
9 --minus utf8 --rows 14
1 --minus windows --fraction 3 --trigger-date 1970
1 --run-together --month-first --two-digit-year --status text-y
3 --cff --loose-cff-headers --blank-lines
1 --type binary --trailing-bytes 3 --trigger-date far
1 --no-timemult --rev 2001 --rates 1000:8
VARIANTS

# Config.ini and a template file as the program writes them.
printf '[%%FORM_NAME%%]\r\nTimeLableColorsAr=clGreen|clBlue|$00FFFFF0\r\n\r\n[frmMain]\r\nWidth=1024\r\nExtended=TRUE\r\n\r\n[AllOscillForm]\r\nAFrameGeight=100\r\nADPnlRatio=0.5\r\n\r\n[frmCustomSeries]\r\nFuncList=1f0d1b\r\n\r\n[ATemplateLst]\r\n[Reserve 1]=1\r\n' >"$out/ini/config.ini"
template='[ChartCreate]\r\nChart_Ia2=Ia2\r\nChart_Z=Z\r\n[Ia2]\r\nSourceChartName=Ia,Ib,Ia,Ia,Ib\r\nChartInfoStr=Ia2@S1-S2@@\r\nph=\r\nccbm=\r\nuu=A\r\na=1\r\nb=0\r\nskew=0\r\nmin=-32767\r\nmax=32767\r\nprimary=1\r\nsecondory=1\r\nPS=0\r\nReservChanel=0\r\n[Z]\r\nSourceChartName=Ia2,Ib,U c,,Ia\r\nChartInfoStr=Z@DivNotNull(S1, D2, 0.5, 0)@Angle1 - Angle2@\r\nmin=-1000\r\nmax=1000\r\n[AView]\r\nIa=1\r\nIa2=1\r\nZ=1\r\n[DView]\r\n(x)=1\r\n'
printf "$template" >"$out/ini/template.cve"
printf "$template" >"$out/template/template.cve"
printf '[AView]\r\n U c =1\r\n[Reserve 1]=1\r\n[DView]\r\n' >"$out/template/views.cve"
printf '[Bays]\r\nCount=2\r\nBay1.Name=W1\r\nBay1.Ia=Ia\r\nBay1.Ib=Ib\r\nBay1.Uc=U c\r\nBay1.Length=12.5\r\nBay1.R1=1\r\nBay1.X1=4\r\nBay1.R0=3\r\nBay1.X0=12\r\nBay1.Charts=U1,ZAG\r\nBay2.Name=T\r\nBay2.K0Re=0.7\r\nBay2.K0Im=-0.1\r\nBay2.Side=2\r\n' >"$out/template/bays.cve"

i=0
while IFS= read -r formula; do
  i=$((i + 1))
  printf '%s' "$formula" >"$out/formula/f$i"
done <<'FORMULAS'
S1*2
sqrt(d1)@ANGLE1
Left('S1', 1) - Right('D2', 10)
DivNotNull(S1, D1, 0.5, 0) + Abs(S3) / 2
ZF(D1, D2, ANGLE2, D3, ANGLE3, D5, ANGLE5, 0.5, 0.1, 1, 0)@ANGLE_ZF(ANGLE1, D2, ANGLE2, D3, ANGLE3, D5, ANGLE5, 0.5, 0.1)
-(S1 + $1F) * 1.5e2 { comment } (* another *)
'a' + 'b'; result := 3
S4
FORMULAS

printf '{\n    "columns": ["Id", "X", "Y"],\n    "rows": [[3, 2, 2], [2, 2.5e1, -1], [1, 1, 1]]\n}\n' >"$out/points/table.json"
printf '{"columns":["Id","X","Y"],"rows":[]}' >"$out/points/empty.json"

# The library text and its stored form (UTF-8 XOR "Wlfn", as hexadecimal).
library=$'Ia2@S1 - S2@@Difference\r\nZ@DivNotNull(S1, D2, 0.5, 0)@Angle1@Ток @ напряжение\r\n'
printf '%s' "$library" >"$out/funclib/library"
python3 -c 'import sys; key=b"Wlfn"; data=sys.argv[1].encode(); print(bytes(b ^ key[i % 4] for i, b in enumerate(data)).hex(), end="")' "$library" >"$out/funclib/stored"
