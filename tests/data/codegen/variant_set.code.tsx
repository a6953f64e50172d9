import "./chip.css";

export interface ChipProps {
  state?: "Default" | "Hover" | "Disabled";
}

export function Chip({
  state = "Default",
}: ChipProps) {
  return (
    <div className="chip" data-state={state}>
      <p className="label">Chip</p>
    </div>
  );
}

/* chip.css */
.chip {
  position: relative;
  width: 100px;
  height: 32px;
  display: flex;
  flex-direction: row;
  gap: 4px;
  padding: 8px 8px 8px 8px;
  justify-content: flex-start;
  align-items: flex-start;
  background: #0033FF;
}
.label {
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
.chip[data-state="Hover"] {
  background: #004DFF;
}
.chip[data-state="Hover"] .label {
  color: #FFFFFF;
}
.chip[data-state="Disabled"] {
  opacity: 0.5;
}
