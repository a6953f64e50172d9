import "./raised.css";

export function Raised() {
  return (
    <div className="raised"></div>
  );
}

/* raised.css */
.raised {
  position: relative;
  width: 80px;
  height: 80px;
  border-radius: 6px;
  background: #FFFFFF;
  box-shadow: 0px 1px 2px 0px rgba(0, 0, 0, 0.25), 0px 8px 24px -4px rgba(0, 0, 0, 0.15);
}
