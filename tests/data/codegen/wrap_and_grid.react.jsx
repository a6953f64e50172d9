<div className="gallery">
  <div className="grid">
    <div className="cell"></div>
    <div className="cell-2"></div>
  </div>
  <div className="dot"></div>
</div>
