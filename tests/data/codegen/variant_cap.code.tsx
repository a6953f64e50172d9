import "./swatch.css";

export interface SwatchProps {
  tone?: "T0" | "T1" | "T2" | "T3" | "T4" | "T5" | "T6" | "T7" | "T8" | "T9" | "T10" | "T11" | "T12" | "T13" | "T14" | "T15" | "T16" | "T17" | "T18" | "T19" | "T20" | "T21" | "T22" | "T23" | "T24" | "T25" | "T26" | "T27" | "T28" | "T29" | "T30" | "T31" | "T32" | "T33" | "T34" | "T35" | "T36" | "T37" | "T38" | "T39" | "T40" | "T41" | "T42" | "T43" | "T44" | "T45" | "T46" | "T47" | "T48" | "T49" | "T50" | "T51" | "T52" | "T53" | "T54" | "T55" | "T56" | "T57" | "T58" | "T59" | "T60" | "T61" | "T62" | "T63" | "T64" | "T65" | "T66";
}

export function Swatch({
  tone = "T0",
}: SwatchProps) {
  return (
    <div className="swatch" data-tone={tone}></div>
  );
}

/* swatch.css */
.swatch {
  position: relative;
  width: 30px;
  height: 30px;
  background: #000000;
}
.swatch[data-tone="T1"] {
  width: 31px;
}
.swatch[data-tone="T2"] {
  width: 32px;
}
.swatch[data-tone="T3"] {
  width: 33px;
}
.swatch[data-tone="T4"] {
  width: 34px;
}
.swatch[data-tone="T5"] {
  width: 35px;
}
.swatch[data-tone="T6"] {
  width: 36px;
}
.swatch[data-tone="T7"] {
  width: 37px;
}
.swatch[data-tone="T8"] {
  width: 38px;
}
.swatch[data-tone="T9"] {
  width: 39px;
}
.swatch[data-tone="T10"] {
  width: 40px;
}
.swatch[data-tone="T11"] {
  width: 41px;
}
.swatch[data-tone="T12"] {
  width: 42px;
}
.swatch[data-tone="T13"] {
  width: 43px;
}
.swatch[data-tone="T14"] {
  width: 44px;
}
.swatch[data-tone="T15"] {
  width: 45px;
}
.swatch[data-tone="T16"] {
  width: 46px;
}
.swatch[data-tone="T17"] {
  width: 47px;
}
.swatch[data-tone="T18"] {
  width: 48px;
}
.swatch[data-tone="T19"] {
  width: 49px;
}
.swatch[data-tone="T20"] {
  width: 50px;
}
.swatch[data-tone="T21"] {
  width: 51px;
}
.swatch[data-tone="T22"] {
  width: 52px;
}
.swatch[data-tone="T23"] {
  width: 53px;
}
.swatch[data-tone="T24"] {
  width: 54px;
}
.swatch[data-tone="T25"] {
  width: 55px;
}
.swatch[data-tone="T26"] {
  width: 56px;
}
.swatch[data-tone="T27"] {
  width: 57px;
}
.swatch[data-tone="T28"] {
  width: 58px;
}
.swatch[data-tone="T29"] {
  width: 59px;
}
.swatch[data-tone="T30"] {
  width: 60px;
}
.swatch[data-tone="T31"] {
  width: 61px;
}
.swatch[data-tone="T32"] {
  width: 62px;
}
.swatch[data-tone="T33"] {
  width: 63px;
}
.swatch[data-tone="T34"] {
  width: 64px;
}
.swatch[data-tone="T35"] {
  width: 65px;
}
.swatch[data-tone="T36"] {
  width: 66px;
}
.swatch[data-tone="T37"] {
  width: 67px;
}
.swatch[data-tone="T38"] {
  width: 68px;
}
.swatch[data-tone="T39"] {
  width: 69px;
}
.swatch[data-tone="T40"] {
  width: 70px;
}
.swatch[data-tone="T41"] {
  width: 71px;
}
.swatch[data-tone="T42"] {
  width: 72px;
}
.swatch[data-tone="T43"] {
  width: 73px;
}
.swatch[data-tone="T44"] {
  width: 74px;
}
.swatch[data-tone="T45"] {
  width: 75px;
}
.swatch[data-tone="T46"] {
  width: 76px;
}
.swatch[data-tone="T47"] {
  width: 77px;
}
.swatch[data-tone="T48"] {
  width: 78px;
}
.swatch[data-tone="T49"] {
  width: 79px;
}
.swatch[data-tone="T50"] {
  width: 80px;
}
.swatch[data-tone="T51"] {
  width: 81px;
}
.swatch[data-tone="T52"] {
  width: 82px;
}
.swatch[data-tone="T53"] {
  width: 83px;
}
.swatch[data-tone="T54"] {
  width: 84px;
}
.swatch[data-tone="T55"] {
  width: 85px;
}
.swatch[data-tone="T56"] {
  width: 86px;
}
.swatch[data-tone="T57"] {
  width: 87px;
}
.swatch[data-tone="T58"] {
  width: 88px;
}
.swatch[data-tone="T59"] {
  width: 89px;
}
.swatch[data-tone="T60"] {
  width: 90px;
}
.swatch[data-tone="T61"] {
  width: 91px;
}
.swatch[data-tone="T62"] {
  width: 92px;
}
.swatch[data-tone="T63"] {
  width: 93px;
}
.swatch[data-tone="T64"] {
  width: 94px;
}
