import "./lost.css";

export function Lost() {
  return (
    <div className="lost">
      <p className="label">Gone</p>
    </div>
  );
}

/* lost.css */
.lost {
  position: relative;
  width: 80px;
  height: 40px;
  background: #808080;
}
.label {
  position: absolute;
  left: 4px;
  top: 4px;
  width: 80px;
  height: 20px;
  color: #000000;
  font-family: "Inter";
  font-size: 16px;
  font-weight: 700;
}
