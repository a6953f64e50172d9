import "./self.css";

export interface SelfProps {
  selfValue?: "Self" | "type" | "fn";
  fn?: string;
  isdisabled?: boolean;
  isDisabled?: boolean;
  match?: string;
  type?: string;
}

export function Self({
  selfValue = "fn",
  fn = "c",
  isdisabled = true,
  isDisabled = false,
  match = "b",
  type = "a",
}: SelfProps) {
  return (
    <div className="self" data-self={selfValue}>
      <p className="type">{type}</p>
      <p className="match">{match}</p>
    </div>
  );
}

/* self.css */
.self {
  position: relative;
  width: 120px;
  height: 60px;
}
.type {
  position: absolute;
  left: 0px;
  top: 0px;
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
.match {
  position: absolute;
  left: 0px;
  top: 20px;
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
